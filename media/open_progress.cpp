/*
 * Receivers stack per thread: each new one takes over and its destructor restores the one before,
 * so they must end in reverse order of creation.
 */
#include "media/open_progress.h"

namespace media {

namespace {
thread_local const StatusReceiver* g_receiver = nullptr;
}  // namespace

StatusReceiver::StatusReceiver(Tell tell, void* context) : tell_(tell), context_(context), previous_(g_receiver) {
  g_receiver = this;
}

StatusReceiver::~StatusReceiver() { g_receiver = previous_; }

void TellStatus(const std::string& text) {
  if (g_receiver != nullptr && g_receiver->tell_ != nullptr) g_receiver->tell_(g_receiver->context_, text);
}

}  // namespace media
