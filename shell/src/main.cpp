/*
 * Hands control to vt::run and returns 0 when it comes back.
 */
#include "lib/startup.hpp"

int main() {
    vt::run();
    return 0;
}
