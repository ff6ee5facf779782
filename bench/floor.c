/* The floor of every measurement: a statically linked program that only
   returns 0.  What it costs is the cost of starting and ending a process. */
int main(void) { return 0; }
