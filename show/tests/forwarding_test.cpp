// A wrapper built on the forwarding engines passes every operation on unchanged: each operation,
// with arguments that tell its parameters apart, reaches the inner engine as if called directly,
// and every result comes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/display_engine.h"
#include "engines/sound_engine.h"
#include "support/fakes.h"

namespace lumivane::testing {
namespace {

// A sink that ignores every event: only its address matters, checked after SetEventSink.
struct NullEvents : DisplayEvents {
  void OnFrame() override {}
  void OnMouseMove(int32_t, int32_t, int32_t, int32_t) override {}
  void OnMouseDown(int32_t, int32_t, int32_t, int32_t) override {}
  void OnKeyDown(int32_t, int32_t) override {}
};

// Every display operation once; the results as text.
std::vector<std::string> DriveDisplay(DisplayEngine& d, DisplayEvents* sink) {
  std::vector<std::string> results;
  // Each value-returning call is recorded as text so the two runs compare by value, while the call
  // logs cover the void calls.
  results.push_back(std::to_string(d.OpenDisplay(640, 480, 32, "device")));
  // The returned id is fed into every later call, so a wrapper that changed it would show up in
  // the log.
  const SpriteId id = d.CreateSprite();
  results.push_back(std::to_string(id));
  d.LoadFrame(id, 3, "frame.bmp", kKeyBlack);
  d.SetX(id, 11);
  d.SetY(id, 12);
  d.SetWidth(id, 13);
  d.SetHeight(id, 14);
  results.push_back(std::to_string(d.GetWidth(id)));
  results.push_back(std::to_string(d.GetHeight(id)));
  d.MoveUp(id, 2);
  results.push_back(std::to_string(d.GetY(id)));
  d.SetFrameDelay(id, 15);
  results.push_back(std::to_string(d.DelayElapsed(id)));
  d.SetFrame(id, 2);
  d.NextFrame(id);
  results.push_back(std::to_string(d.GetFrame(id)));
  d.Fill(MakeRgb(1, 2, 3));
  d.Draw(id);
  d.SelectFont("Face", 16, 4, true, false, true);
  d.DrawString("text", 21, 22, MakeRgb(4, 5, 6));
  d.Flip();
  d.SetVisible(false);
  d.SetEventSink(sink);
  return results;
}

TEST(Forwarding, DisplayPassesEveryOperationAndResult) {
  NullEvents events;
  CallLog direct_log, forwarded_log;
  FakeDisplay direct(direct_log), inner(forwarded_log);
  // Both fakes get the same configured results, so a difference in the returned texts can only
  // come from the wrapper.
  direct.open_result = inner.open_result = false;
  direct.delay_elapsed = inner.delay_elapsed = false;
  ForwardingDisplay forwarding(inner);
  const auto direct_results = DriveDisplay(direct, &events);
  EXPECT_EQ(DriveDisplay(forwarding, &events), direct_results);
  // The inner fake must see exactly the calls, in order and with the same arguments, that the
  // direct fake saw.
  EXPECT_EQ(forwarded_log, direct_log);
  // The sink pointer must reach the inner engine unchanged.
  EXPECT_EQ(inner.sink, &events);
}

std::vector<std::string> DriveSound(SoundEngine& s) {
  std::vector<std::string> results;
  // As with the sprite id, the buffer id returned here is passed back into each later sound call.
  const BufferId b = s.Load("bang.wav");
  results.push_back(std::to_string(b));
  s.SetVolume(b, -1200);
  s.Play(b, 5, 6);
  s.Release(b);
  s.StopAll();
  s.SetVisible(false);
  return results;
}

TEST(Forwarding, SoundPassesEveryOperationAndResult) {
  CallLog direct_log, forwarded_log;
  FakeSound direct(direct_log), inner(forwarded_log);
  ForwardingSound forwarding(inner);
  const auto direct_results = DriveSound(direct);
  EXPECT_EQ(DriveSound(forwarding), direct_results);
  EXPECT_EQ(forwarded_log, direct_log);
}

}  // namespace
}  // namespace lumivane::testing
