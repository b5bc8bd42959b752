/* An empty C program: what starting any program costs here. */
int main(void) { return 0; }
