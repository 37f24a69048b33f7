// The 60 Hz pace of a game: the timer callback and the counters it drives.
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
