#pragma once

#include "retrieval/retrieval_rules.h"

#include <QObject>

#include <functional>

class MainContext;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class ServiceLink;
class SkinButton;

// The extraction page (Panel4): numbers of one province or city by carrier and
// quantity, by leading digits or by trailing digits; the count of available numbers
// for the carrier way; the status line, progress bar and re-download button of the
// result download.
class ExtractionPage : public QObject {
    Q_OBJECT
public:
    // Builds the page into `page` (the main window's Panel4).
    ExtractionPage(MainContext &ctx, ServiceLink &link, QWidget *page);
    // The controls that take input: they lie above the frame's login prompt.
    QList<QWidget *> Inputs() const;

    void TreeView1Click();
    void ComboBox1Change();
    void RadioClick(); // RadCompanyClick, RadFirstClick, RadLastClick
    void Label23Click();
    ExtractionWay Way() const;
    // The selected node, null when none is selected.
    QTreeWidgetItem *SelectedNode() const;
    void SetReloadVisible(bool visible);
    // Whether a result is being saved or downloaded (set by the result flow): the start
    // button sends no paid request meanwhile.
    std::function<bool()> ResultPending;

    QLabel *Label21, *Label25, *Label26, *LabCompany, *LabOkCnt, *LabCnt, *LabFirst, *LabLast;
    QTreeWidget *TreeView1;
    QRadioButton *RadCompany, *RadFirst, *RadLast;
    QComboBox *ComboBox1;
    QLineEdit *Edit12, *EdtFirst, *EdtLast;
    QLabel *Image10, *Label23, *Label20, *Label28;
    SkinButton *StartButton, *ReloadButton;
    QProgressBar *ProgressBar1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A request of the page area awaits its answer: the busy state, while the page area is
    // still locked (the trace memo's unlock frees it on purpose). Handlers check it
    // themselves, as a click may reach them all the same.
    bool RequestPending() const;
    void SendOkCnt(QTreeWidgetItem *node);
    void OkCntReply(const QStringList &fields);
    void QueryFirstReply(const QStringList &fields);

    MainContext &m_ctx;
    QWidget *m_page;
    bool m_requestPending = false;
    ServiceLink &m_link;
};
