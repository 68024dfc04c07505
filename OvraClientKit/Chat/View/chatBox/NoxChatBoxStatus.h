// The input bar's state: which of voice, emoji board, more-board or keyboard is in front.
// A plain number the bar, its controller and the chat screen read and write.
#pragma once

#include <cstdint>

namespace ovra {

using NoxChatBoxStatus = std::int64_t;

inline constexpr NoxChatBoxStatus NoxChatBoxStatusVoice = 0;
inline constexpr NoxChatBoxStatus NoxChatBoxStatusFace = 1;
inline constexpr NoxChatBoxStatus NoxChatBoxStatusMore = 2;
inline constexpr NoxChatBoxStatus NoxChatBoxStatusKeyboard = 3;
inline constexpr NoxChatBoxStatus NoxChatBoxStatusVideo = 4;

}  // namespace ovra
