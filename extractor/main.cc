// cellpull: pulls the table cells out of a word-processor document (placeholder).
int main() { return 0; }
