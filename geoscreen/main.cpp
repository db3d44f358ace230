// geoscreen: screens a whole survey table in one command.
#include "geoscreen/command.h"

int main(int argc, char** argv) { return geoscreen::geoscreen_main(argc, argv); }
