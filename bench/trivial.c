/* The floor for start-up: a static C program that prints as much as the about block does. */
#include <unistd.h>

static const char kText[] =
    "welcome to our website https://tijiao.example.org\n"
    "----------------------------------------\n"
    "QQ: 0000000000\n"
    "mail: maintainers@tijiao.example.org\n"
    "----------------------------------------\n"
    "Copyright (c) 2026 the tijiao authors\n";

int main(void) { return write(1, kText, sizeof kText - 1) < 0; }
