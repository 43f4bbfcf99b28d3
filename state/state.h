// GameState: every variable of the game in one record.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/values/texts_and_numbers.h"

namespace game {

struct ScoreEntry {
  platform::Field<20> name;  // 20 characters of code 0 until written
  std::int16_t wins = 0;
};

// All fields are zero or empty at program start; loop counters live here,
// not in locals, and a loop leaves its counter one step past its last value.
struct GameState {
  float loop_index = 0;
  std::int16_t lives = 0;
  std::string logo_line;
  float pause_counter = 0;
  std::string answer;
  float pad_x = 0;
  std::int16_t wins = 0;
  std::int16_t lander_x = 0;
  float fall_speed = 0;
  float lander_y = 0;
  std::string last_key;
  float credit_dir = 0;
  float credit_col = 0;
  float thrust_timer = 0;
  float star_index = 0;
  float pad_dir = 0;
  float blast_radius = 0;
  float landing_step = 0;
  float dac_index = 0;
  float dac_red = 0;
  float dac_green = 0;
  float dac_blue = 0;
  float fade_delay = 0;
  float fade_pass = 0;
  std::string player_name;
  std::array<ScoreEntry, 10> score_table{};  // entries 1 to 10 at indexes 0 to 9
  std::int16_t score_count = 0;
  float score_row = 0;
};

}  // namespace game
