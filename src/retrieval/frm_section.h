#pragma once

#include <QDialog>

#include <functional>

class MainContext;
class QLabel;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;
class SegmentList;
class SkinButton;
class WebPanel;

// The region picker: provinces and their cities on the left, the segments of the
// clicked city in the list, the service's pages for the region, a province or a city
// beside it. A double click on a segment adds it to the segment list (pick mode 0) or
// hands it to the number generator (pick mode 1).
class TFrmSection : public QDialog {
    Q_OBJECT
public:
    // Builds both trees from the location database: this window's and `extractionTree`
    // (the extraction page's, may be null).
    TFrmSection(MainContext &ctx, SegmentList &list, QTreeWidget *extractionTree, QWidget *parent = nullptr);

    // 0: picked segments go to the segment list; 1: to the number generator.
    int PickMode = 0;
    // Pick mode 1: whether the generator's segment box holds the segment already, and
    // adding it there as a new last line. Set by whoever owns the generator.
    std::function<bool(const QString &segment)> GeneratorHasSegment;
    std::function<void(QString segment)> GeneratorAddSegment;

    // Shows the picker modally in pick mode `mode` as a dialog of `opener`'s window, so
    // that it stacks above that window even when the opener is itself modal (the
    // generator) and takes the clicks. Returns the dialog's result.
    int Pick(int mode, QWidget *opener);

    void GetRootNodes(QTreeWidget *extractionTree);
    void GetTreeNodesByParent(QTreeWidgetItem *pickerNode, QTreeWidgetItem *extractionNode);
    void FormShow();
    void TreeView1Click();
    void ListView1DblClick();

    QLabel *ImgForm, *ImgTitle, *Label1, *Label2, *LabResult, *LabCnt;
    SkinButton *CloseButton;
    QTreeWidget *TreeView1;
    QListWidget *ListView1;
    WebPanel *CityWeb, *RegionWeb;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString PageUrl(const QString &page) const;
    void UpdateCount();

    MainContext &m_ctx;
    SegmentList &m_list;
    QPoint m_regionWebPlace; // where the region page covers the list and the city page
};
