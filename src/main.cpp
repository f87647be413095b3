#include <cstdio>

int main() {
  std::fputs("Quelvane Orv: start-up is not built yet\n", stderr);
  return 0;
}
