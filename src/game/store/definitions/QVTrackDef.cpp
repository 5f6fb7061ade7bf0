/*
 * Exposes a track's identifier as a named property and takes its expression data from the saved
 * game.
 */
#include "game/store/definitions/QVTrackDef.h"

#include "game/model/saved/QVSaveGame.h"

QV_DEFINE_CLASS(QVTrackDef, platform::Object, builder)
{
    builder.property("identifier", &QVTrackDef::identifier, &QVTrackDef::setIdentifier);
}

platform::Value QVTrackDef::storeExpressionDataSource() const
{
    return QVSaveGame::simplePetsDataSource();
}
