#pragma once

namespace brisko {

// Where a drag stands relative to a control that is asked whether it takes the drop.
enum class DragState { Enter, Move, Leave };

}  // namespace brisko
