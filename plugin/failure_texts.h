#pragma once
// FailureTexts: where the texts of the exceptions that leave the module live, each distinct text
// once, in the module's own storage, for as long as the module is loaded.
//
// Why so long: a host's runtime copies the exception we raise in ways that outlive it, and none
// of them tells us when the copy ends. A handler's by-value variable and the host's own copy
// (`std::exception saved = e;`) are destroyed by the host's own destructor, and a
// std::exception_ptr keeps its copy for as long as the host likes. The host's runtime shares a
// text its exception does not own, as its model is that such a text is static; so ours is, as
// far as the host can tell.
//
// Why bounded: a data file can fail at any of millions of lines, each with its own text. The
// store keeps at most Bytes bytes in at most Slots texts; a failure whose text is there already
// finds it and costs nothing, and past the bound Keep answers null, for the caller to give a
// fixed text of its own instead. Nothing is allocated, so nothing can fail for lack of memory.
//
// Imports run on several threads at once, so the store is lock-free: a text is copied into
// space reserved by a compare-and-swap on the bytes used, and published by a compare-and-swap of
// its slot in an open-addressed table; a reader sees a slot's text only after it was written.
// Two threads that keep the same new text at once both reserve space for it; the one whose slot
// is taken first wins and the other's bytes stay unused, which the bound counts.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Plugin::Detail {

template <std::size_t Bytes, std::size_t Slots>
class FailureTexts {
  static_assert(Slots > 0 && (Slots & (Slots - 1)) == 0, "Slots is a power of two");

 public:
  constexpr FailureTexts() = default;
  FailureTexts(const FailureTexts&) = delete;
  FailureTexts& operator=(const FailureTexts&) = delete;

  // The kept copy of text, equal to it and alive as long as the store; null when the store is
  // full.
  const char* Keep(const char* text) noexcept {
    const std::size_t size = std::strlen(text) + 1;
    const std::size_t first = Hash(text) & (Slots - 1);
    char* copy = nullptr;
    for (std::size_t probe = 0; probe < Slots; ++probe) {
      std::atomic<const char*>& slot = slots_[(first + probe) & (Slots - 1)];
      const char* kept = slot.load(std::memory_order_acquire);
      if (kept == nullptr) {
        if (copy == nullptr) {
          copy = Reserve(size);
          if (copy == nullptr) return nullptr;
          std::memcpy(copy, text, size);
        }
        if (slot.compare_exchange_strong(kept, copy, std::memory_order_acq_rel,
                                         std::memory_order_acquire)) {
          return copy;
        }
        // Another thread took the slot first: kept is its text.
      }
      if (std::strcmp(kept, text) == 0) return kept;
    }
    return nullptr;
  }

 private:
  // FNV-1a.
  static std::uint32_t Hash(const char* text) noexcept {
    std::uint32_t hash = 2166136261u;
    for (; *text != '\0'; ++text) hash = (hash ^ static_cast<unsigned char>(*text)) * 16777619u;
    return hash;
  }

  // Room for size bytes that no other thread writes, or null when it is not there.
  char* Reserve(std::size_t size) noexcept {
    std::size_t used = used_.load(std::memory_order_relaxed);
    do {
      if (size > Bytes - used) return nullptr;
    } while (!used_.compare_exchange_weak(used, used + size, std::memory_order_relaxed));
    return bytes_ + used;
  }

  std::atomic<std::size_t> used_{0};
  std::atomic<const char*> slots_[Slots] = {};
  char bytes_[Bytes] = {};
};

}  // namespace Plugin::Detail
