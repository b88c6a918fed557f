#pragma once

// An expander: a header line that opens and closes the content under it. It
// starts collapsed; while disabled its header takes no clicks.

#include <QWidget>

class QToolButton;

namespace fiscora {

class TExpander : public QWidget {
  Q_OBJECT
 public:
  TExpander(const char* name, QWidget* parent);

  void SetText(const QString& text);
  QString Text() const;
  bool IsExpanded() const;
  // Opens or closes the content; ExpandedChanged follows when that is a change.
  void SetExpanded(bool expanded);
  // Where the expander's controls go.
  QWidget* Content() const { return content_; }
  QToolButton* Header() const { return header_; }

 signals:
  // The content was opened or closed, by the user or by code.
  void ExpandedChanged(bool expanded);

 private:
  QToolButton* header_;
  QWidget* content_;
};

}  // namespace fiscora
