#pragma once
// Calibration records and guide waves in transfer: the byte payloads that the clipboard and drag
// and drop carry between record trees (of one program or of two running programs) and from the
// job window's waveform control, and the rules a record tree applies when one arrives.
//
// Three formats, one MIME type each:
//   kCa2RecordMime     one ".ca2" record, exactly the bytes the record writes inside a file;
//   kCalRecordMime     one ".cal" text record; only read (no part of the program writes it), and
//                      only its layers are taken;
//   kGuideWaveMime     one guide wave, the bytes it has inside a ".ca2" record: u16 time scale
//                      (ns per division), u16 marker count n, n x (i32 position, i32 window
//                      start, i32 window end), then its sample array (f64 interval, i32 count,
//                      count x i16).
//
// Any process can offer these formats, so the readers take a payload whole or not at all: one
// that the reader cannot take to its last byte, that leaves bytes over, or whose counts do not
// fit its length is refused before anything is sized from it, and a guide wave whose marker does
// not point into its own samples, or whose samples have no finite positive interval, is refused
// too.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Data.h"
#include "core/VekCa2.h"

namespace caltransfer {

inline constexpr char kCa2RecordMime[] = "application/x-trov-ca2-record";
inline constexpr char kCalRecordMime[] = "application/x-trov-cal-record";
inline constexpr char kGuideWaveMime[] = "application/x-trov-ca2-guidewave";

// Payloads larger than this are neither made nor read.
inline constexpr int32_t kMaxPayloadBytes = 64 * 1024 * 1024;

// String-table ids of the messages of a transfer.
inline constexpr uint32_t kMsgCannotOffer = 9276;
inline constexpr uint32_t kMsgOverwriteGuideWave = 9281;
inline constexpr uint32_t kMsgFewerMarkers = 9282;
inline constexpr uint32_t kMsgRecordHasNoLayers = 9299;
inline constexpr uint32_t kMsgMoreMarkers = 9692;
inline constexpr uint32_t kPhraseMarkersKept = 9695;
inline constexpr uint32_t kMsgPayloadRefused = 9693;

enum class DecodeError {
    None,
    Damaged,        // the reader could not take the payload to its end, or a count is impossible
    BytesLeftOver,  // the object ended before the payload did
    TooLarge,
    MarkerOutsideWave,
};

// --- encoding --------------------------------------------------------------------------------
// Empty when the object cannot be written or its bytes pass kMaxPayloadBytes.
std::string EncodeCa2Record(VekCa2Record& record);
std::string EncodeGuideWave(VekCa2GuideWave& guideWave);
// The guide wave that a waveform shows: its samples (none when null), its time scale and one
// (position, 0, 0) marker per chart marker.
std::string EncodeGuideWave(RefPtr<Data<short>> wave, uint16_t nsPerDivision,
                            const std::vector<int>& markerPositions);

// --- decoding; null with the reason in *error when refused ------------------------------------
RefPtr<VekCa2Record> DecodeCa2Record(std::string_view bytes, DecodeError* error = nullptr);
// A new record with the text record's layers (name, code, vendor, velocity), record type 1,
// empty texts and no guide waves.
RefPtr<VekCa2Record> DecodeCalRecord(std::string_view bytes, DecodeError* error = nullptr);
RefPtr<VekCa2GuideWave> DecodeGuideWave(std::string_view bytes, DecodeError* error = nullptr);

// --- guide-wave markers -------------------------------------------------------------------------
enum class MarkerNotice {
    None,
    Fewer,  // markers were added (kMsgFewerMarkers)
    More,   // markers were dropped (kMsgMoreMarkers)
};

struct MarkerPlan {
    std::vector<int32_t> positions;
    MarkerNotice notice = MarkerNotice::None;
};

// The marker positions for a record of layerCount layers (layerCount - 1 boundaries) from the
// dropped positions: the same when they fit; the first ones when there are more; when there are
// fewer, the dropped ones and then each missing one 15 samples after the one before it (the first
// at 15 when none was dropped). An added marker stops at the wave's last sample, so that every
// marker points into the wave of sampleCount samples (at 0 when it has none).
inline constexpr int32_t kAddedMarkerSpacing = 15;
MarkerPlan AdaptMarkers(const std::vector<int32_t>& dropped, int layerCount, int32_t sampleCount);

// Gives destination the dropped guide wave's samples and time scale and the markers of
// AdaptMarkers. Only positions are copied: markers the destination had keep their window values,
// new ones get 0. layerCount must be at least 1.
MarkerNotice ApplyDroppedGuideWave(VekCaX::Record::GuideWave& destination,
                                   const VekCa2GuideWave& dropped, int layerCount);

// --- drop rules --------------------------------------------------------------------------------
enum class Format { None, Ca2Record, CalRecord, GuideWave };
enum class NodeKind { None, Root, Record, GuideWave };
enum class Effect { None, Copy, Move };

// The format a drop or paste takes from what the data hold: a guide wave first, then the text
// record, then the ".ca2" record.
Format ChooseFormat(bool hasGuideWave, bool hasCalRecord, bool hasCa2Record);

// Whether a node of the kind takes the format: a guide wave lands on a record or guide-wave node,
// a record on the root or a record node.
bool Accepts(Format format, NodeKind target);

// The index a dropped record gets: 0 on the root, after the record of a record node; -1 for any
// other target.
int RecordDropIndex(NodeKind target, int targetRecord);

// A record dragged within its own tree and dropped where it already is (onto itself or onto the
// record before it) stays put. draggedRecord is -1 when nothing is dragged from this tree.
bool IsNoOpRecordDrop(int index, int draggedRecord);

// A guide wave dropped on its own node would overwrite itself and then, with a move, be removed:
// nothing happens instead. The dragged guide wave is -1 when nothing is dragged from this tree.
bool IsNoOpGuideWaveDrop(int draggedRecord, int draggedGuideWave, NodeKind target, int targetRecord,
                         int targetGuideWave);

// The effect of an accepted drop: within the tree it started in, move (Ctrl: copy); from
// elsewhere, copy (Ctrl: move). When the source does not allow that effect the other one is
// taken if it does; read-only data or a target that does not accept take none.
Effect ChooseEffect(bool readOnly, bool accepted, bool fromThisTree, bool ctrl, bool copyAllowed,
                    bool moveAllowed);

}  // namespace caltransfer
