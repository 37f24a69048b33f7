// Speed from the score.
#pragma once

// The fall delay for n hundred points: 60 times 0.98 to the n, truncated.
int fall_delay_for(int n);
