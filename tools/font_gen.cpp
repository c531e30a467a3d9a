// Placeholder until the generator lands: blank glyphs.
#include <cstdio>
int main(int argc, char** argv) {
  if (argc < 3) return 2;
  FILE* out = std::fopen(argv[2], "w");
  if (!out) return 1;
  std::fprintf(out, "#include \"platform/font.h\"\nconst uint8_t fontGlyphs[256][16] = {};\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
