// The progress part of a terminal status line.
#include <algorithm>
#include <cstdio>

#include "platform/status_display.h"

namespace platform {
namespace {

std::string Rate(const StatusProgress& progress) {
  if (progress.perSecond <= 0) return {};
  char text[64];
  if (progress.perSecond < 100) {
    std::snprintf(text, sizeof text, "%.1f", progress.perSecond);
  } else {
    std::snprintf(text, sizeof text, "%.0f", std::min(progress.perSecond, 1e15));
  }
  return std::string(text) + " " + progress.unit + "/s";
}

// Hours appear only from an hour on, and minutes are not padded: 125 gives "2:05 left", 3725 gives
// "1:02:05 left".
std::string TimeLeft(int64_t seconds) {
  if (seconds < 0) return {};
  seconds = std::min<int64_t>(seconds, 359999);  // 99:59:59
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%d:%02d:%02d left", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%d:%02d left", static_cast<int>(seconds / 60),
                  static_cast<int>(seconds % 60));
  }
  return text;
}

}  // namespace

std::string FormatProgress(const StatusProgress& progress, int width) {
  std::string figures;
  int percent = -1;
  if (progress.total > 0) {
    // done is capped at total so the percentage never passes 100: 3 of 8 gives 300 / 8 = 37,
    // printed " 37%" padded to three columns.
    const uint64_t done = std::min(progress.done, progress.total);
    // done * 100 may overflow for huge counts; the division first keeps it exact enough.
    percent = progress.total >= (UINT64_MAX / 100)
                  ? static_cast<int>(done / (progress.total / 100))
                  : static_cast<int>(done * 100 / progress.total);
    percent = std::clamp(percent, 0, 100);
    char text[8];
    std::snprintf(text, sizeof text, "%3d%%", percent);
    figures = text;
  }
  for (const std::string& part : {Rate(progress), TimeLeft(progress.secondsLeft)}) {
    if (part.empty()) continue;
    if (!figures.empty()) figures += "  ";
    figures += part;
  }
  if (percent < 0) return figures;
  // The bar takes what the figures leave, between 10 and 30 columns inside its brackets.
  const int room = width - static_cast<int>(figures.size()) - 3;
  const int inside = std::min(room, 30);
  if (inside < 10) return figures;
  const int filled = inside * percent / 100;
  std::string bar = "[";
  bar.append(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(inside - filled), '.');
  bar += "] ";
  return bar + figures;
}

}  // namespace platform
