#include "console/pause_prompt.h"

#include <string>

#include "common/early_end.h"
#include "common/platform_services.h"

namespace console {
namespace {

constexpr int kBrightWhite = 15;
constexpr int kLightGrey = 7;
constexpr int kBlack = 0;

}  // namespace

void PausePrompt(common::Console& console, common::Keyboard& keyboard, std::string_view prompt,
                 bool clear) {
  // A key typed before the prompt appeared must not answer it.
  keyboard.DiscardPending();
  if (!keyboard.Present() || !console.IsTerminal()) return;

  int foreground = 0;
  int background = 0;
  GETCOLOR(foreground, background);
  console.SetColors(kBrightWhite, background == kLightGrey ? kBlack : background);
  std::string line(prompt);
  line += " -- press any key, Esc to abort";
  console.PrintData(line);
  // The terminal's former colours cannot be set again by number; a reset restores them.
  console.ResetColors();
  console.Flush();

  int key = keyboard.Wait();
  console.CursorToLineStart();
  common::ClearToLineEnd(console);
  if (key == common::KEY_ESCAPE) {
    console.PrintLine("Escape pressed.  Aborting...");
    common::EndRun(0);
  }
  if (clear) console.ClearScreen();
  console.Flush();
}

void GETCOLOR(int& foreground, int& background) {
  foreground = kLightGrey;
  background = kBlack;
}

}  // namespace console
