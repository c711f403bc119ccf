#pragma once
// Random convex solids given as planes, and their reference description from qhull's qhalf
// and scipy (hull_oracle.py): the vertices, outward triangles and the area of each plane's
// face. Shared by the tests that compare hulls with FCL, Bullet and the debug mesh.
#include "utility/vectormath.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace hull_reference {

struct PlaneSet {
  std::vector<Vector3> normals;
  std::vector<float> distances;  // n.x + d <= 0 inside
};

struct ReferenceHull {
  bool bounded = false;
  std::vector<std::array<double, 3>> vertices;
  std::vector<std::array<int, 3>> triangles;  // counter-clockwise seen from outside
  std::vector<double> faceAreas;              // one per plane
};

// count random outward planes at distances lo..hi from the origin (which stays inside);
// enough of them almost always close the solid, and the oracle says when they do not.
inline PlaneSet randomPlanes(std::mt19937& rng, int count, float lo, float hi) {
  std::normal_distribution<float> g;
  std::uniform_real_distribution<float> distance(lo, hi);
  PlaneSet set;
  while (static_cast<int>(set.normals.size()) < count) {
    Vector3 n(g(rng), g(rng), g(rng));
    const float length = std::sqrt(n.dot(n));
    if (length < 0.1f) continue;
    set.normals.push_back(n / length);
    set.distances.push_back(-distance(rng));
  }
  return set;
}

// The same solid with every plane moved out (grow > 0) or in (grow < 0).
inline PlaneSet moved(const PlaneSet& set, float grow) {
  PlaneSet out = set;
  for (float& d : out.distances) d -= grow;
  return out;
}

// Runs the oracle over the sets through a file in folder; empty when it cannot run.
inline std::vector<ReferenceHull> describe(const std::vector<PlaneSet>& sets, const std::string& folder,
                                           const char* python, const char* oracle, const char* qhalf) {
  const std::string input = folder + "/planes.txt", output = folder + "/hulls.txt";
  {
    std::ofstream out(input);
    out.precision(9);
    for (const PlaneSet& set : sets) {
      out << "S " << set.normals.size() << '\n';
      for (std::size_t i = 0; i < set.normals.size(); ++i)
        out << set.normals[i].x << ' ' << set.normals[i].y << ' ' << set.normals[i].z << ' ' << set.distances[i]
            << '\n';
    }
  }
  const std::string command =
      std::string(python) + " " + oracle + " " + input + " " + qhalf + " > " + output;
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(output);
  std::vector<ReferenceHull> hulls;
  for (std::size_t s = 0; s < sets.size(); ++s) {
    ReferenceHull hull;
    std::string tag;
    if (!(in >> tag)) return {};
    if (tag == "U") {
      hulls.push_back(hull);
      continue;
    }
    std::size_t count = 0;
    in >> count;
    hull.vertices.resize(count);
    for (auto& v : hull.vertices) in >> v[0] >> v[1] >> v[2];
    in >> tag >> count;
    hull.triangles.resize(count);
    for (auto& t : hull.triangles) in >> t[0] >> t[1] >> t[2];
    in >> tag >> count;
    hull.faceAreas.resize(count);
    for (double& a : hull.faceAreas) in >> a;
    if (!in) return {};
    hull.bounded = true;
    hulls.push_back(hull);
  }
  return hulls;
}

// Farthest vertex from the origin: the hull's bounding radius about its frame's origin.
inline float boundingRadius(const ReferenceHull& hull) {
  double r = 0;
  for (const auto& v : hull.vertices) r = std::max(r, std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
  return static_cast<float>(r);
}

}  // namespace hull_reference
