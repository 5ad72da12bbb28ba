#pragma once
// Focus of the headless window. There is no window system to ask, so the event source records
// the focus changes it delivers here and the headless display reports them.

namespace platform::detail {

void SetHeadlessFocus(bool focused);
bool HeadlessFocus();

}  // namespace platform::detail
