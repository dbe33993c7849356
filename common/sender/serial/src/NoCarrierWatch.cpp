/*
 * Upper-cases each block onto the kept tail of the previous ones, so the words are found even when
 * split across blocks; once seen, they stay seen until Reset.
 */
#include "sender/NoCarrierWatch.h"

namespace sender {

bool NoCarrierWatch::Feed(std::string_view block) {
  if (seen_) return true;
  std::string seen = tail_;
  seen.reserve(tail_.size() + block.size());
  for (char c : block) seen.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  seen_ = seen.find(kWords) != std::string::npos;
  // Keeping one byte fewer than the words is enough: any full match would already have been found
  // in this pass.
  const std::size_t keep = kWords.size() - 1;
  tail_ = seen.size() > keep ? seen.substr(seen.size() - keep) : seen;
  return seen_;
}

void NoCarrierWatch::Reset() {
  tail_.clear();
  seen_ = false;
}

}  // namespace sender
