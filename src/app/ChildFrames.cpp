/*
 * Holds two plain window pointers for the whole program; setters merely overwrite them, so a
 * window's destruction must be matched by a reset here.
 */
#include "app/ChildFrames.h"

#include "app/SelectFrame.h"

SelectFrame* ChildFrames::m_Select = nullptr;
ClassifyFrame* ChildFrames::m_Classify = nullptr;

void ChildFrames::setParent(SelectFrame* select) { m_Select = select; }

void ChildFrames::closeParent() {
  if (m_Select) m_Select->Close();
}

void ChildFrames::setLastChild(ClassifyFrame* classify) { m_Classify = classify; }

void ChildFrames::resetLastChild() { m_Classify = nullptr; }

ClassifyFrame* ChildFrames::getLastChild() { return m_Classify; }
