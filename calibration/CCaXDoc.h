#pragma once
// The document of one calibration file in the binary form ".ca2" (template 133). It creates a new
// file with one empty record, reads and writes the ".ca2" form, checks the markers of every guide
// wave after reading, and offers its records to the calibration-record editor through
// CCaxCtrl::DataInterface. The text form ".cal" never becomes a calibration document: a save
// always writes ".ca2", whatever extension the user typed.
//
// Saves go to a temporary file in the same folder that is renamed over the target only when every
// byte was written, so a failed save leaves the original (and any file at a Save As target) as it
// was. A file that could be read only in part opens with what was read, after a warning, and is
// not replaced by it without the user's consent.

#include <QString>
#include <cstdint>
#include <functional>

#include "calibration/CCaxCtrlDataInterface.h"
#include "core/VekCa2.h"
#include "platform/docview/CRecordFileDoc.h"

class CDocManager;
class CCaXDataView;
class CCaXFrame;
class CCaXTreeView;

class CCaXDoc : public CRecordFileDoc, public CCaxCtrlTypes::DataInterface {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 133;

    // String-table ids of the document's texts.
    static constexpr uint32_t kMsgUnableToSave = 9273;
    static constexpr uint32_t kMsgGuideMarkers = 9275;
    static constexpr uint32_t kMsgOpenedInPart = 9688;
    static constexpr uint32_t kPhraseRecordsRead = 9694;
    static constexpr uint32_t kMsgReplaceReadInPart = 9689;

    // Asks where to save: the proposed path in, the chosen path out (empty when cancelled). The
    // user interface installs the save dialog; without one, Save As is cancelled.
    using SavePathPrompt = std::function<QString(const QString& proposed)>;
    static SavePathPrompt SetSavePathPrompt(SavePathPrompt prompt);

    CCaXDoc();
    ~CCaXDoc() override;

    // --- the document manager's operations -------------------------------------------------
    // A new file (revision 1.02) with one empty record, titled untitled.ca2; never saved yet.
    bool OnNewDocument() override;
    // Reads the file. False when it cannot be opened, has no '.', or holds no calibration file at
    // all; a file read only in part opens with what was read after a warning. The guide-wave
    // markers are checked afterwards.
    bool OnOpenDocument(const QString& path) override;
    // Writes the file safely (temporary file renamed over the path). False, with message 9273 and
    // nothing replaced, when it could not be written; also false when the user declines to replace
    // a file that was read only in part.
    bool OnSaveDocument(const QString& path) override;

    // --- Save and Save As ------------------------------------------------------------------
    // With an empty path (Save As, or Save of a document that was never saved or whose file is
    // missing or write protected) the user chooses the path, which always gets ".ca2", and its
    // folder is remembered. Then the file is written; on success the path becomes the document's
    // and joins the manager's recent files. True when the document was saved.
    bool DoSave(const QString& path, CDocManager* manager = nullptr);
    bool OnFileSave(CDocManager* manager = nullptr);
    bool OnFileSaveAs(CDocManager* manager = nullptr);
    // The path with its extension replaced by (or, without one, extended by) ".ca2".
    static QString WithCa2Extension(const QString& path);
    // Whether the document has been written to or read from a file.
    bool HasBeenSaved() const { return m_bSaved; }

    // --- title and modified state -------------------------------------------------------------
    // Keeps the title's " *" in step with the flag.
    void SetModifiedFlag(bool modified = true) override;
    // Sets the modified flag (and the title's " *") when it is not set yet.
    void MarkModified();

    // Every guide wave of a record of more than two layers must have one marker fewer than the
    // record has layers; each one that has not is reported (9275), resized and the document
    // marked modified. Returns the number of guide waves corrected.
    int CheckGuideMarkers();

    // The file was read only in part; a save over its file asks first.
    bool IsReadInPart() const { return !m_readInPartPath.isEmpty(); }
    const RefPtr<VekCa2>& GetFile() const { return m_pFile; }

    // --- CCaxCtrl::DataInterface ---------------------------------------------------------------
    // An index out of range reads as empty (0, "") and sets nothing.
    void SetFileRev(float revision) override;
    float GetFileRev() override;
    void SetRecordType(int record, int16_t type) override;
    int16_t GetRecordType(int record) override;
    void SetSerialNumber(int record, const char* text) override;
    const char* GetSerialNumber(int record) override;
    void SetGroup(int record, const char* text) override;
    const char* GetGroup(int record) override;
    void SetRecordId(int record, const char* text) override;
    const char* GetRecordId(int record) override;
    void SetExpirationDate(int record, const char* text) override;
    const char* GetExpirationDate(int record) override;
    int GetRecordCount() override;
    void SetLayerCount(int record, int16_t count) override;
    int16_t GetLayerCount(int record) override;
    void SetLayerName(int record, int layer, const char* text) override;
    const char* GetLayerName(int record, int layer) override;
    void SetLayerCode(int record, int layer, const char* text) override;
    const char* GetLayerCode(int record, int layer) override;
    void SetLayerVendor(int record, int layer, const char* text) override;
    const char* GetLayerVendor(int record, int layer) override;
    void SetLayerVelocity(int record, int layer, float velocity) override;
    float GetLayerVelocity(int record, int layer) override;

    // The record and guide wave selected in the record tree (-1: none). The tree sets them at
    // every selection change; the data view and printing read them.
    void SetTreeSelection(int record, int guideWave) {
        m_selectedRecord = record;
        m_selectedGuideWave = guideWave;
    }
    int SelectedRecord() const { return m_selectedRecord; }
    int SelectedGuideWave() const { return m_selectedGuideWave; }

    // Set by the views and the frame when they are made; not owned.
    CCaXDataView* m_pDataView = nullptr;
    CCaXTreeView* m_pTreeView = nullptr;
    CCaXFrame* m_pFrame = nullptr;

signals:
    // The record tree relabels its items (after a save).
    void recordsRelabel();

private:
    RefPtr<VekCa2Record> Record(int record) const;
    RefPtr<VekCalDataX::Layer> Layer(int record, int layer) const;
    bool WriteFile(const QString& path) const;

    RefPtr<VekCa2> m_pFile;
    bool m_bSaved = false;
    // The normalised path of the file that was read only in part; empty otherwise.
    QString m_readInPartPath;
    int m_selectedRecord = -1;
    int m_selectedGuideWave = -1;
};
