// The 60 Hz pace of a game: the timer callback and the counters it drives; and the pace
// of every screen: a second 60 Hz timer and the waits that sleep until it ticks.
#pragma once

#include <atomic>
#include <cstdint>

// Ticks of the 60 Hz timer that no logic update has consumed yet. The timer callback
// runs on a thread of its own, so every access is one atomic operation.
extern std::atomic<int32_t> tick_counter;
// The fall step runs in an update in which fall_ticks is greater than this.
extern int32_t fall_delay;
// The fall delay that belongs to the score.
extern int32_t base_fall_delay;
// Logic updates since the last fall step.
extern int32_t fall_ticks;
// Logic updates still allowed before the next frame is drawn.
extern int32_t update_budget;

constexpr int32_t starting_fall_delay = 60;
constexpr int32_t batch_size = 10;

void timer_tick();
// Install and remove timer_tick at 60 calls a second.
void start_timer();
void stop_timer();

// The frame timer's callback: it paces the screens at 60 frames a second at most. It
// runs from start-up to shutdown; the pause, which removes timer_tick, leaves it alone.
void frame_tick();
void start_frame_timer();
void stop_frame_timer();
// Without the frame timer (a Game that did not start the library) nothing can sleep
// until a tick, so the waits below return at once and every loop runs as it is.
bool frame_timer_running();

// Milliseconds of a steady clock.
long long steady_ms();

// Sleeps until the frame timer ticks; returns early when the program is asked to end.
// Ticks come a 60th of a second apart, so a wait sleeps in one rest until the tick it
// expects and polls with rest(1) only if the tick has not come by then.
void wait_for_frame_tick();
// Sleeps until a tick of timer_tick is pending for a logic update; returns early when
// the program is asked to end.
void wait_for_logic_tick();
