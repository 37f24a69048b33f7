#include "play/timing.h"

#include "app/allegro_includes.h"

std::atomic<int32_t> tick_counter{0};
int32_t fall_delay = starting_fall_delay;
int32_t base_fall_delay = starting_fall_delay;
int32_t fall_ticks = 0;
int32_t update_budget = batch_size;

void timer_tick() { tick_counter.fetch_add(1); }

void start_timer() { install_int_ex(timer_tick, BPS_TO_TIMER(60)); }

void stop_timer() { remove_int(timer_tick); }
