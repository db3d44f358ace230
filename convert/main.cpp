#include "convert/dorvane.h"

int main() { convert::run_dorvane(); }
