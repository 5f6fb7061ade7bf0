#pragma once

// What a model uploaded as a data-set entry ("data/set") answers besides persisting
// itself: the revision of the server entry its copy is based on, and whether it is
// marked for deletion (then its value goes up empty). The saved game's models
// implement it together with LPersistableObject.

#include <cstdint>

class QVDataSetModel {
public:
    virtual int64_t storageRevision() const = 0;
    virtual bool isMarkedForDeletion() const = 0;

protected:
    ~QVDataSetModel() = default;
};
