#pragma once
// Choosing an item of a choice control as a person does, on the real
// control under a window manager.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/uiaction.h>

#include "model/PopupOnScreen.h"
#include "support/GuiTest.h"
#include "support/WaitFor.h"

// What the screen shows of a choice's open list, asked of GTK (which the
// toolkit has loaded).
class ChoiceList {
 public:
  explicit ChoiceList(wxChoice* choice) : m_Choice(choice) {}

  bool isOpen() const {
    int shown = 0;
    gtk<void (*)(void*, const char*, ...)>("g_object_get")(m_Choice->GetHandle(), "popup-shown", &shown,
                                                           nullptr);
    return shown != 0 && menu() && PopupOnScreen::detail::viewableWindow(menu());
  }

  // The row the keys have moved to, -1 for none.
  int highlighted() const {
    struct List {  // GList
      void* data;
      List* next;
      List* prev;
    };
    void* selected = gtk<void* (*)(void*)>("gtk_menu_shell_get_selected_item")(menu());
    List* rows = gtk<List* (*)(void*)>("gtk_container_get_children")(menu());
    int found = -1;
    int row = 0;
    for (List* at = rows; at; at = at->next, ++row)
      if (at->data == selected) found = row;
    gtk<void (*)(List*)>("g_list_free")(rows);
    return found;
  }

 private:
  template <typename Function>
  static Function gtk(const char* name) {
    return PopupOnScreen::detail::gtk<Function>(name);
  }
  void* menu() const {
    void* accessible = gtk<void* (*)(void*)>("gtk_combo_box_get_popup_accessible")(m_Choice->GetHandle());
    return accessible ? gtk<void* (*)(void*)>("gtk_accessible_get_widget")(accessible) : nullptr;
  }

  wxChoice* m_Choice;
};

// As a person does: a click opens the choice's list, the arrow keys move
// to the item, one row at a time as the list shows it, and Return takes it.
inline void chooseWithMouseAndKeys(wxChoice* choice, int item) {
  const ChoiceList list(choice);
  wxUIActionSimulator input;
  input.MouseMove(choice->GetScreenRect().GetLeftTop() + choice->GetSize() / 2);
  GuiTest::flush();
  input.MouseClick();
  ASSERT_TRUE(WaitFor("the choice's list to open", [&list] { return list.isOpen(); }));
  while (list.highlighted() != item) {
    const int from = list.highlighted();
    input.Char(from < item ? WXK_DOWN : WXK_UP);
    ASSERT_TRUE(
        WaitFor("the keys to move in the list", [&list, from] { return list.highlighted() != from; }));
  }
  input.Char(WXK_RETURN);
  ASSERT_TRUE(WaitFor("the item to be taken",
                      [&list, choice, item] { return !list.isOpen() && choice->GetSelection() == item; }))
      << "selection " << choice->GetSelection();
  GuiTest::flush();
}
