// Placeholder until the console helper's implementation lands.
#include "console/pause_prompt.h"

namespace console {

void PausePrompt(common::Console&, common::Keyboard& keyboard, std::string_view, bool) {
  keyboard.DiscardPending();
}

void GETCOLOR(int& foreground, int& background) {
  foreground = 7;
  background = 0;
}

}  // namespace console
