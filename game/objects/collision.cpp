#include "game/objects/collision.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/objects/object_manager.h"

namespace {

using geometry::ToFixed;
using geometry::WrapAdd;
using geometry::WrapMultiply;
using geometry::WrapSubtract;

bool Overlaps(const CHitBox& p, const CHitBox& q) {
  // Boxes that only share an edge touch.
  return !(p.right < q.left || p.left > q.right || p.bottom < q.top || p.top > q.bottom);
}

bool IsCandidate(const CGameObject& object) { return object.alive != 0 && object.inView != 0; }

// On contact: the reactions of whichever of the two may react.
void React(CGameObject& p, CGameObject& q, bool callP, bool callQ) {
  const CContactSegment segment = ContactSegment(p, q);
  if (callP) p.Hit(&q, segment);
  if (callQ) q.Hit(&p, CContactSegment{});
}

// The objects of the second family a pair tests against, with their boxes
// at the next positions side by side so that the common case, no contact,
// runs through plain arrays.
struct CandidateList {
  std::vector<CGameObject*> objects;
  std::vector<int32_t> left;
  std::vector<int32_t> top;
  std::vector<int32_t> right;
  std::vector<int32_t> bottom;
  std::vector<uint8_t> touching;
  bool anyAttracts = false;
  bool anyAttractable = false;

  void Gather(CObjectManager& manager) {
    const int32_t capacity = manager.GetCapacity();
    anyAttracts = false;
    anyAttractable = false;
    objects.clear();
    left.clear();
    top.clear();
    right.clear();
    bottom.clear();
    for (int32_t slot = 0; slot < capacity; ++slot) {
      CGameObject& object = *manager.GetObject(slot);
      if (!IsCandidate(object) || object.shapeKind != 1) continue;
      objects.push_back(&object);
      const CHitBox box = NextBox(object);
      left.push_back(box.left);
      top.push_back(box.top);
      right.push_back(box.right);
      bottom.push_back(box.bottom);
      anyAttracts |= object.attracts != 0;
      anyAttractable |= object.attractable != 0;
    }
    touching.resize(objects.size());
  }

  // After the reactions, whose routines may have moved the object.
  void Refresh(size_t index) {
    const CHitBox box = NextBox(*objects[index]);
    left[index] = box.left;
    top[index] = box.top;
    right[index] = box.right;
    bottom[index] = box.bottom;
  }

  // Marks, from start on, the boxes that touch the given one. The loop has
  // no branch, so the compiler tests several boxes at once.
  void Mark(size_t start, const CHitBox& box) {
    const size_t count = objects.size();
    const int32_t* l = left.data();
    const int32_t* t = top.data();
    const int32_t* r = right.data();
    const int32_t* b = bottom.data();
    uint8_t* mark = touching.data();
    for (size_t i = start; i < count; ++i) {
      mark[i] = static_cast<uint8_t>((box.right >= l[i]) & (box.left <= r[i]) &
                                     (box.bottom >= t[i]) & (box.top <= b[i]));
    }
  }

  // The first marked index from start on, or the size when there is none.
  size_t NextMarked(size_t start) const {
    const size_t count = objects.size();
    if (start >= count) return count;
    const void* found = std::memchr(touching.data() + start, 1, count - start);
    return found != nullptr
               ? static_cast<size_t>(static_cast<const uint8_t*>(found) - touching.data())
               : count;
  }
};

}  // namespace

CHitBox BoxAt(const CGameObject& object, int32_t x, int32_t y) {
  CHitBox box;
  box.left = WrapAdd(x, ToFixed(object.points[0].x));
  box.top = WrapAdd(y, ToFixed(object.points[0].y));
  box.right = WrapAdd(x, ToFixed(object.points[2].x));
  box.bottom = WrapAdd(y, ToFixed(object.points[2].y));
  return box;
}

void Attract(CGameObject& p, CGameObject& q, bool callP, bool callQ) {
  const bool pPulls = callP && p.attracts != 0 && q.attractable != 0;
  const bool qPulls = callQ && q.attracts != 0 && p.attractable != 0;
  if (!pPulls && !qPulls) return;
  const int32_t dist = geometry::Distance(p.newX, p.newY, q.newX, q.newY);
  // The pull falls with the square of the distance; registers 0 and 1 of
  // the attracting object are its strength and its cap.
  // A product that wraps to 0 counts as 1 as well.
  const int32_t square = WrapMultiply(dist, dist);
  const int32_t d2 = square == 0 ? 1 : square;
  if (pPulls && p.attractRadius > dist) {
    const int32_t pull = std::min(p.registers[1], p.registers[0] / d2);
    q.AddDelta(pull, geometry::VelocityDirection(WrapSubtract(p.newX, q.newX),
                                                 WrapSubtract(p.newY, q.newY)));
  }
  if (qPulls && q.attractRadius > dist) {
    const int32_t pull = std::min(q.registers[1], q.registers[0] / d2);
    p.AddDelta(pull, geometry::VelocityDirection(WrapSubtract(q.newX, p.newX),
                                                 WrapSubtract(q.newY, p.newY)));
  }
}

CContactSegment ContactSegment(const CGameObject& p, const CGameObject& q) {
  const CHitBox a = CurrentBox(p);
  const CHitBox b = CurrentBox(q);
  const int32_t sides = p.blockSides;
  if ((sides & kBlockTop) != 0 && a.top > b.bottom)  // q above p: runs left to right
    return {std::max(a.left, b.left), a.top, std::min(a.right, b.right), a.top};
  if ((sides & kBlockLeft) != 0 && a.left > b.right)  // q left of p: runs down
    return {a.left, std::max(a.top, b.top), a.left, std::min(a.bottom, b.bottom)};
  if ((sides & kBlockBottom) != 0 && a.bottom < b.top)  // q below p: runs right to left
    return {std::min(a.right, b.right), a.bottom, std::max(a.left, b.left), a.bottom};
  if ((sides & kBlockRight) != 0 && a.right < b.left)  // q right of p: runs up
    return {a.right, std::min(a.bottom, b.bottom), a.right, std::max(a.top, b.top)};
  return {};
}

bool HitTest(CGameObject& p, CGameObject& q, bool callP, bool callQ, CContactSegment* segment) {
  if (p.shapeKind != 1 || q.shapeKind != 1) return false;
  Attract(p, q, callP, callQ);
  if (!Overlaps(NextBox(p), NextBox(q))) return false;
  *segment = ContactSegment(p, q);
  return true;
}

void CollidePairPlain(CObjectManager& first, CObjectManager& second, bool firstReacts,
                      bool secondReacts) {
  for (int32_t i = 0; i < first.GetCapacity(); ++i) {
    CGameObject& p = *first.GetObject(i);
    if (!IsCandidate(p)) continue;
    for (int32_t j = 0; j < second.GetCapacity(); ++j) {
      CGameObject& q = *second.GetObject(j);
      if (!IsCandidate(q)) continue;
      CContactSegment segment;
      if (!HitTest(p, q, firstReacts, secondReacts, &segment)) continue;
      if (firstReacts) p.Hit(&q, segment);
      if (secondReacts) q.Hit(&p, CContactSegment{});
    }
  }
}

void CollidePair(CObjectManager& first, CObjectManager& second, bool firstReacts,
                 bool secondReacts) {
  // Which objects take part cannot change during the pass: life and death
  // are settled after it, the view flags before it, and objects created by
  // the reactions start out of view. Positions can change, but only those
  // of the two objects whose routines a reaction ran, so their boxes are
  // read again after each contact.
  thread_local CandidateList candidates;
  candidates.Gather(second);
  if (candidates.objects.empty()) return;

  for (int32_t i = 0; i < first.GetCapacity(); ++i) {
    CGameObject& p = *first.GetObject(i);
    if (!IsCandidate(p) || p.shapeKind != 1) continue;
    // The attraction step runs for every pair, touching or not, so a pool
    // with attracting objects goes through them one by one.
    const bool attraction = (firstReacts && p.attracts != 0 && candidates.anyAttractable) ||
                            (secondReacts && p.attractable != 0 && candidates.anyAttracts);
    CHitBox box = NextBox(p);
    const size_t count = candidates.objects.size();
    if (attraction) {
      for (size_t j = 0; j < count; ++j) {
        Attract(p, *candidates.objects[j], firstReacts, secondReacts);
        if (!Overlaps(box, CHitBox{candidates.left[j], candidates.top[j], candidates.right[j],
                                   candidates.bottom[j]}))
          continue;
        React(p, *candidates.objects[j], firstReacts, secondReacts);
        candidates.Refresh(j);
        box = NextBox(p);
      }
      continue;
    }
    candidates.Mark(0, box);
    for (size_t j = candidates.NextMarked(0); j < count; j = candidates.NextMarked(j + 1)) {
      React(p, *candidates.objects[j], firstReacts, secondReacts);
      candidates.Refresh(j);
      const CHitBox moved = NextBox(p);
      if (moved.left != box.left || moved.top != box.top || moved.right != box.right ||
          moved.bottom != box.bottom) {
        box = moved;
        candidates.Mark(j + 1, box);
      }
    }
  }
}

void RunCollisionPass(CObjectStage& stage) {
  for (const CollisionPair& pair : kCollisionPairs) {
    CObjectManager* first = stage.GetObjectManager(pair.first);
    CObjectManager* second = stage.GetObjectManager(pair.second);
    if (first != nullptr && second != nullptr)
      CollidePair(*first, *second, pair.firstReacts, pair.secondReacts);
  }
}
