/*
 * Defines the one shared hooks record, its pointers null at start.
 */
#include "display/input.h"

EventLoopHooks eventLoopHooks;
