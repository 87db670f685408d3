#pragma once

class SelectFrame;
class ClassifyFrame;

// Ties the Select window to the Classify window it opened. Owns neither.
class ChildFrames {
 public:
  static void setParent(SelectFrame* select);
  static void closeParent();
  static void setLastChild(ClassifyFrame* classify);
  static void resetLastChild();
  static ClassifyFrame* getLastChild();

  static SelectFrame* m_Select;
  static ClassifyFrame* m_Classify;
};
