// The C library's memory and string functions that the compiler and the
// standard library headers call. The copies and fills use the 386's string
// instructions; a direction flag set backwards is put back at once.
#include <cstddef>

extern "C" {

void* memcpy(void* destination, const void* source, std::size_t size) {
  void* result = destination;
  asm volatile("addr32 rep movsb"
               : "+D"(destination), "+S"(source), "+c"(size)
               :
               : "memory");
  return result;
}

void* memmove(void* destination, const void* source, std::size_t size) {
  auto* to = static_cast<unsigned char*>(destination);
  const auto* from = static_cast<const unsigned char*>(source);
  if (to <= from || to >= from + size) return memcpy(destination, source, size);
  // Overlapping with the source below: copy from the end down.
  to += size - 1;
  from += size - 1;
  asm volatile("std\n\taddr32 rep movsb\n\tcld" : "+D"(to), "+S"(from), "+c"(size) : : "memory");
  return destination;
}

void* memset(void* destination, int value, std::size_t size) {
  void* result = destination;
  asm volatile("addr32 rep stosb" : "+D"(destination), "+c"(size) : "a"(value) : "memory");
  return result;
}

int memcmp(const void* a, const void* b, std::size_t size) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (std::size_t i = 0; i < size; ++i) {
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  }
  return 0;
}

void* memchr(const void* text, int byte, std::size_t size) {
  if (size == 0) return nullptr;
  const void* at = text;
  bool found;
  asm volatile("addr32 repne scasb"
               : "+D"(at), "+c"(size), "=@ccz"(found)
               : "a"(static_cast<unsigned char>(byte))
               : "memory");
  return found ? const_cast<char*>(static_cast<const char*>(at) - 1) : nullptr;
}

std::size_t strlen(const char* text) {
  std::size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

}  // extern "C"
