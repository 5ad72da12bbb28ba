// The blitter's exports: thin calls onto the blitter of the base layer. The smoothing-table build
// gives the sound output its service call before and after, so that audio keeps flowing.
#include <cstring>

#include "blit/blitter.h"
#include "quarn/quarn.h"
#include "quarn/sound_output.h"

// Owns the base-layer blitter; QuarnBlitFree deletes the wrapper, and the blitter with it.
struct QuarnBlitter {
  std::unique_ptr<blit::Blitter> blitter;
};

QuarnBlitter* QuarnBlitCreate(uint32_t flags) {
  std::unique_ptr<blit::Blitter> blitter = blit::Blitter::Create(flags);
  if (blitter == nullptr) return nullptr;
  // If this allocation fails, null is returned and the local pointer still destroys the blitter.
  return new (std::nothrow) QuarnBlitter{std::move(blitter)};
}

void QuarnBlitPalette(QuarnBlitter* blitter, const void* palette, uint32_t layout) {
  if (blitter == nullptr || palette == nullptr) return;
  // The byte count comes from the palette layout, so the caller must pass at least that many
  // bytes.
  const std::span<const uint8_t> bytes(static_cast<const uint8_t*>(palette), blit::PaletteBytes(layout));
  // The callback ignores its argument; the blitter calls it while building its tables.
  blitter->blitter->SetPalette(bytes, layout, [](void*) { quarn::ServiceSound(); });
}

void QuarnBlit(QuarnBlitter* blitter, void* destination, int32_t destinationPitch, int32_t destinationX,
               int32_t destinationY, const void* source, int32_t sourcePitch, int32_t sourceX, int32_t sourceY,
               int32_t width, int32_t height) {
  if (blitter == nullptr) return;
  blitter->blitter->Blit(static_cast<uint8_t*>(destination), destinationPitch, destinationX, destinationY,
                         static_cast<const uint8_t*>(source), sourcePitch, sourceX, sourceY, width, height);
}

// `text` must have room for the name and its terminating NUL, both of which are copied.
void QuarnBlitName(const QuarnBlitter* blitter, char* text) {
  if (blitter == nullptr || text == nullptr) return;
  const std::string name = blitter->blitter->Name();
  std::memcpy(text, name.c_str(), name.size() + 1);
}

// Deleting null does nothing, so a failed create may be freed.
void QuarnBlitFree(QuarnBlitter* blitter) { delete blitter; }
