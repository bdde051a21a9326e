// The display's builders for the configuration: the tile set, the image set
// and the tile animations, made from the definitions that the data layer
// reads out of the module (data/config_builders.h), and the renderer's quad
// that draw lists are made of.
#ifndef DISPLAY_TILEDATA_H
#define DISPLAY_TILEDATA_H

// Installs the display's builders in configBuilders; call it before
// configInit.
void tiledata_installConfigBuilders();

#endif
