#include "data/services.h"

QELGameServices qel;
