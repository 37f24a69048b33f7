#include "play/timing.h"

#include <chrono>

#include "app/allegro_includes.h"
#include "platform/quit_request.h"

std::atomic<int32_t> tick_counter{0};
int32_t fall_delay = starting_fall_delay;
int32_t base_fall_delay = starting_fall_delay;
int32_t fall_ticks = 0;
int32_t update_budget = batch_size;

namespace {

// Ticks of the frame timer.
std::atomic<int32_t> frame_ticks{0};

bool frame_timer_installed = false;
// When the frame timer last ticked, in microseconds of the steady clock.
std::atomic<long long> frame_tick_us{0};
// When a wait for a logic tick last saw one arrive (it polls, so up to a millisecond
// after the tick came).
long long logic_tick_seen_us = 0;
constexpr long long tick_us = 1000000 / 60;

long long steady_us() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Sleeps in one piece until the moment the next tick is expected, then polls every
// millisecond until ready() holds or the program is to end.
template <typename Ready>
void sleep_until(long long expected_us, Ready ready) {
  if (ready() || quit_requested()) return;
  const long long ahead_us = expected_us - steady_us();
  if (ahead_us > 0) rest(static_cast<unsigned>((ahead_us + 999) / 1000));
  while (!ready() && !quit_requested()) rest(1);
}

}  // namespace

long long steady_ms() { return steady_us() / 1000; }

void timer_tick() { tick_counter.fetch_add(1); }

void start_timer() { install_int_ex(timer_tick, BPS_TO_TIMER(60)); }

void stop_timer() { remove_int(timer_tick); }

void frame_tick() {
  frame_tick_us.store(steady_us());
  frame_ticks.fetch_add(1);
}

void start_frame_timer() { frame_timer_installed = install_int_ex(frame_tick, BPS_TO_TIMER(60)) == 0; }

void stop_frame_timer() {
  if (frame_timer_installed) remove_int(frame_tick);
  frame_timer_installed = false;
}

bool frame_timer_running() { return frame_timer_installed; }

void wait_for_frame_tick() {
  if (!frame_timer_installed) return;
  const int32_t seen = frame_ticks.load();
  sleep_until(frame_tick_us.load() + tick_us, [seen] { return frame_ticks.load() != seen; });
}

void wait_for_logic_tick() {
  if (!frame_timer_installed) return;
  // timer_tick keeps no time: the next tick is expected a tick after the last one seen,
  // less the millisecond by which the poll may have seen it late.
  if (tick_counter.load() > 0) return;
  sleep_until(logic_tick_seen_us + tick_us - 1500, [] { return tick_counter.load() > 0; });
  logic_tick_seen_us = steady_us();
}
