/* A stand-in git that ends at once, and as cheaply as a program can: the long-answer row then
   measures the program's own work, not a shell's start. */
int main(void) { return 0; }
