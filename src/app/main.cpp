// bakeUI: wires the SDL window to the logic.
int main() { return 0; }
