#pragma once
// The calibration-record editor reads and writes one calibration file through this interface,
// without knowing the document that holds the file: the file revision, the header fields of a
// record and the name, code, vendor and velocity of each layer. The editor control derives from
// CCaxCtrlTypes, so the interface is reached as CCaxCtrl::DataInterface.
//
// Records and layers are addressed by their 0-based index. Callers pass only a record index below
// GetRecordCount() and a layer index below that record's GetLayerCount(), as read just before.
// Texts go in as zero-terminated narrow strings (the file's own Windows-1252 bytes); a returned
// text points into the record or layer and stays valid while it exists and until its next set.
// A setter never marks the document modified: the caller does.

#include <cstdint>

class CCaxCtrlTypes {
public:
    class DataInterface {
    public:
        virtual ~DataInterface() = default;

        virtual void SetFileRev(float revision) = 0;
        virtual float GetFileRev() = 0;
        virtual void SetRecordType(int record, int16_t type) = 0;
        virtual int16_t GetRecordType(int record) = 0;
        // Serial number, group, record id and expiration date keep their first 15 characters.
        virtual void SetSerialNumber(int record, const char* text) = 0;
        virtual const char* GetSerialNumber(int record) = 0;
        virtual void SetGroup(int record, const char* text) = 0;
        virtual const char* GetGroup(int record) = 0;
        virtual void SetRecordId(int record, const char* text) = 0;
        virtual const char* GetRecordId(int record) = 0;
        virtual void SetExpirationDate(int record, const char* text) = 0;
        virtual const char* GetExpirationDate(int record) = 0;
        virtual int GetRecordCount() = 0;
        // Removes layers from the end, or appends empty ones (empty texts, velocity 0).
        virtual void SetLayerCount(int record, int16_t count) = 0;
        virtual int16_t GetLayerCount(int record) = 0;
        // Layer name and code keep their first 15 characters, the vendor its first 8.
        virtual void SetLayerName(int record, int layer, const char* text) = 0;
        virtual const char* GetLayerName(int record, int layer) = 0;
        virtual void SetLayerCode(int record, int layer, const char* text) = 0;
        virtual const char* GetLayerCode(int record, int layer) = 0;
        virtual void SetLayerVendor(int record, int layer, const char* text) = 0;
        virtual const char* GetLayerVendor(int record, int layer) = 0;
        virtual void SetLayerVelocity(int record, int layer, float velocity) = 0;
        virtual float GetLayerVelocity(int record, int layer) = 0;
    };
};
