# Our pictures in the played game's picture formats, drawn by mkvndata: the
# charset, the tiles, the title, the menus' frames, the game's borders, the
# story's scenes, the cards, the visions and the runes.  The charset's
# letters come from DejaVu Sans Mono (fonts-dejavu-core).
set(charset_face /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf)
if(NOT EXISTS ${charset_face})
    message(WARNING "${charset_face} is missing (tools/install-deps installs it): "
                    "the pictures of our played-game files cannot be made")
endif()
set(pictures_stamp ${CMAKE_CURRENT_BINARY_DIR}/pictures.stamp)
add_custom_command(OUTPUT ${pictures_stamp}
    COMMAND mkvndata pictures --font ${charset_face} vn ${QEL_VN_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${pictures_stamp}
    DEPENDS mkvndata
    COMMENT "Our pictures in the played game's formats"
    VERBATIM)
add_custom_target(vn_pictures ALL DEPENDS ${pictures_stamp})
