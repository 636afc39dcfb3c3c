#ifndef STARTWRIGHT_DIALOGUE_GAME_MENU_H_
#define STARTWRIGHT_DIALOGUE_GAME_MENU_H_

#include <array>
#include <string_view>

namespace dialogue {

// The game menu's rows as the menu writes them, each after a line break;
// row N is the menu choice N. Rows 7 to 9 end with a blank.
inline constexpr std::array<std::string_view, 9> kMenuRows = {
    "\n 1.  Zandor Run or other protected mode game",
    "\n 2.  Quellwing 4.2, Quellwing Prime, Tarsk 61, or Vesper",
    "\n 3.  Borvo: Grey Halls or Borvo: Second Wave",
    "\n 4.  Tamsk Ascendant",
    "\n 5.  Gyre of Nolt or Velin Watch",
    "\n 6.  Pimlo Circuit III",
    "\n 7.  Dorra Vale 96 ",
    "\n 8.  Nerru Gate ",
    "\n 9.  Gostar, Hollin Reach 3100, or Marl Deep 3150 ",
};

}  // namespace dialogue

#endif  // STARTWRIGHT_DIALOGUE_GAME_MENU_H_
