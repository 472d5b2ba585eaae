/*
 * Prints the product name and version, then exits with 0.
 */
#include <cstdio>

#include "VekVersionInfo.h"

int main() {
    std::printf("%s %s\n", TROV_PRODUCT_NAME, TROV_PRODUCT_VERSION);
    return 0;
}
