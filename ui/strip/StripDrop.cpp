#include "StripDrop.h"

namespace strip {

namespace {

const TSlideImageData* EntryAt(const TProject& Project, const THit& Hit) {
    if (Hit.What != THit::Entry || Hit.Index < 0 || Hit.Index >= static_cast<int>(Project.SlideList().size()))
        return nullptr;
    return Project.SlideList()[Hit.Index].get();
}

}  // namespace

TDropDecision DecideDrag(const TProject& Project, const TDragOver& Drag) {
    // files of other programs are welcome anywhere on the strip
    if (Drag.Source == TDragSource::Files) return {true, {}};
    if (Drag.Source == TDragSource::Other) return {};
    if (Drag.Hit.What == THit::MusicHint)
        return {Drag.Source == TDragSource::PhotoList && Drag.MusicItem, {}};
    if (Drag.Hit.What == THit::Music) return {};
    const TSlideImageData* Entry = EntryAt(Project, Drag.Hit);
    if (!Entry) {
        // the background: photos anywhere, music only under the separator
        const bool Accept =
            Drag.Source == TDragSource::PhotoList && (!Drag.MusicItem || Drag.ContentY > SeparatorY);
        return {Accept, {}};
    }
    const int TileX = EntryRect(Drag.Hit.Index).x();
    switch (Drag.Source) {
        case TDragSource::Transitions:
            // onto a transition, or onto a photo for the transition before it; the transition after the last
            // photo stays empty
            return {
                Entry->IsTransition() ? !Entry->FileName.empty() : Entry->IsPhoto() && Drag.Hit.Index >= 2,
                {}};
        case TDragSource::PhotoList:
            if (Entry->SlideType != TSlideType::stSlide || Drag.MusicItem) return {};
            return {true, TileX};
        case TDragSource::Tiles:
            return {true, Entry->Selected ? std::nullopt : std::optional<int>(TileX)};
        default:
            return {};
    }
}

TDropAction DecideDrop(const TProject& Project, const TDragOver& Drag, int DraggedIndex) {
    if (!DecideDrag(Project, Drag).Accept) return {};
    const TSlideImageData* Entry = EntryAt(Project, Drag.Hit);
    switch (Drag.Source) {
        case TDragSource::Files:
            return {TDropAction::AddFiles};
        case TDragSource::PhotoList:
            if (Drag.MusicItem) return {TDropAction::AddMusicItems};
            if (Entry && Entry->IsPhoto()) return {TDropAction::InsertPhotos, Drag.Hit.Index};
            return {TDropAction::AppendPhotos};
        case TDragSource::Transitions:
            return {TDropAction::ApplyTransition, Drag.Hit.Index};
        case TDragSource::Tiles: {
            if (!Entry || Entry->SlideType != TSlideType::stSlide) return {};
            const auto& List = Project.SlideList();
            const bool Valid = DraggedIndex >= 0 && DraggedIndex < static_cast<int>(List.size());
            // a photo dropped onto the photo right after it stays where it is
            if (Valid && Entry->SlideNo != 0 && Entry->SlideNo == List[DraggedIndex]->SlideNo + 1) return {};
            return {TDropAction::MoveTiles, Drag.Hit.Index};
        }
        default:
            return {};
    }
}

}  // namespace strip
