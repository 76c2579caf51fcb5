// The products of the scheduled observer controllers: their names and coefficient sets. A gain row
// is (g0, g1, g2, g3), an observer row (l0, l1), one of each a breakpoint frequency.
#include "q6isp/drivers/LensCtrlDrv/Aps/CApsController.h"

namespace {

// The four K6W products carry one set.
constexpr aps::sScheduleTable kK6W = {
    .q = 20.0f,
    .count = 9,
    .breakpoint = {55.0f, 60.0f, 65.0f, 70.0f, 75.0f, 80.0f, 85.0f, 90.0f, 95.0f},
    .gain = {{-2.23187757f, -0.0120096821f, -1.31397223f, 481.299866f},
             {-1.54360461f, -0.00978908874f, -1.29103398f, 406.171265f},
             {-1.01463497f, -0.00806508958f, -1.26636183f, 347.688629f},
             {-0.60160768f, -0.00670099072f, -1.23998439f, 301.274445f},
             {-0.27509743f, -0.00560411764f, -1.21193182f, 263.823395f},
             {-0.0145614361f, -0.00470983982f, -1.18223584f, 233.168777f},
             {0.194698527f, -0.00397197204f, -1.15092993f, 207.761414f},
             {0.363427579f, -0.00335680204f, -1.11804903f, 186.469894f},
             {0.499631912f, -0.00283925515f, -1.08362997f, 168.452347f}},
    .observer = {{0.126057625f, -6.84760523f},
                 {0.135796458f, -9.71482754f},
                 {0.145108581f, -13.1993818f},
                 {0.153966323f, -17.3455353f},
                 {0.162343562f, -22.1936398f},
                 {0.170215651f, -27.7800159f},
                 {0.177559555f, -34.1368179f},
                 {0.184353784f, -41.291954f},
                 {0.19057852f, -49.2689819f}},
    .gravitySag = 0.0f,
};

// The three M3J sets share these frequencies in Hz. ScheduledCore::Interpolate scans them upwards
// and divides by the distance between neighbours, so they must ascend strictly: two equal entries
// would divide by zero. ScheduledCore::Schedule clamps its lookup to 55.1 to 99.9 Hz here.
constexpr float kM3JBreakpoints[10] = {55.0f, 60.0f, 65.0f, 70.0f, 75.0f,
                                       80.0f, 85.0f, 90.0f, 95.0f, 100.0f};

// The arrays come by reference with their sizes, so a table declared with another number of rows
// or columns doesn't compile. A row left out of a table declared with ten would still compile and
// read as zeros.
constexpr aps::sScheduleTable M3J(float q, const float (&gain)[10][4],
                                  const float (&observer)[10][2]) {
  // The members not named here start at zero, and the loop then fills all ten entries of each
  // array, matching the count. The sag of 40 scales the gravity column of B; the K6W set has 0,
  // which leaves that column at zero until another sag is set.
  aps::sScheduleTable t{.q = q, .count = 10, .gravitySag = 40.0f};
  for (int i = 0; i < 10; ++i) {
    t.breakpoint[i] = kM3JBreakpoints[i];
    for (int k = 0; k < 4; ++k) t.gain[i][k] = gain[i][k];
    t.observer[i][0] = observer[i][0];
    t.observer[i][1] = observer[i][1];
  }
  return t;
}

// Row i belongs to breakpoint i. ScheduledCore::Schedule uses the interpolated row twice, as the
// third row of A and as C, so the command put out is also kept as a state. At 57.5 Hz the weight
// is 0.5 and g3 becomes (804.886597 + 689.862793) / 2 = 747.3747.
constexpr float kMtmGain[10][4] = {{-3.95753765f, -0.00890034996f, -1.05755472f, 804.886597f},
                                   {-3.13278031f, -0.00705586886f, -1.01811182f, 689.862793f},
                                   {-2.49489856f, -0.00565520255f, -0.978585124f, 599.69928f},
                                   {-1.993173f, -0.00457192678f, -0.939018309f, 527.654236f},
                                   {-1.59305179f, -0.00372110214f, -0.89945358f, 469.136047f},
                                   {-1.27032101f, -0.00304403459f, -0.859931886f, 420.928192f},
                                   {-1.00759232f, -0.00249916781f, -0.820492804f, 380.721954f},
                                   {-0.792108595f, -0.00205645128f, -0.781174481f, 346.824707f},
                                   {-0.614332974f, -0.00169374596f, -0.742013693f, 317.972076f},
                                   {-0.467015207f, -0.00139446964f, -0.703046143f, 293.203766f}};
// l0 and l1 weigh the difference between the measured and the modelled position: they are
// subtracted in A's first column and added in B's position column. They act once a sample, so they
// hold for the 1 ms step of the state-space code only.
constexpr float kMtmObserver[10][2] = {
    {0.0268885642f, -2.39618683f}, {0.0290135611f, -3.07013035f}, {0.0310658589f, -3.84448671f},
    {0.0330426171f, -4.72162199f}, {0.0349414051f, -5.70312643f}, {0.0367601961f, -6.7898674f},
    {0.0384973399f, -7.98204613f}, {0.0401515439f, -9.27924919f}, {0.0417218469f, -10.6805f},
    {0.0432076044f, -12.1843128f}};

// Rows follow the shared breakpoints in order. At 72 Hz the rows of 70 and 75 Hz mix with t = 0.4,
// so g3 is 0.6 · 588.778687 + 0.4 · 527.082825 = 564.1.
constexpr float kAlpsGain[10][4] = {{-4.60948038f, -0.00768434489f, -0.946860909f, 879.149353f},
                                    {-3.74992442f, -0.00603617914f, -0.904263794f, 758.995239f},
                                    {-3.0822401f, -0.00479793362f, -0.86253202f, 664.51001f},
                                    {-2.55447912f, -0.0038504987f, -0.821664512f, 588.778687f},
                                    {-2.1311996f, -0.00311430241f, -0.781659603f, 527.082825f},
                                    {-1.78753138f, -0.00253467727f, -0.742514729f, 476.110626f},
                                    {-1.50559258f, -0.00207314827f, -0.704226732f, 433.480743f},
                                    {-1.27225149f, -0.00170206209f, -0.666791975f, 397.443817f},
                                    {-1.07768321f, -0.00140117377f, -0.630206108f, 366.690765f},
                                    {-0.914414704f, -0.00115541776f, -0.594464302f, 340.225555f}};
// Observer rows mix with the same t as the gain rows, so both tables must be changed together, row
// for row.
constexpr float kAlpsObserver[10][2] = {
    {0.0183639452f, -1.54501092f}, {0.0198388081f, -1.95825768f}, {0.0212712195f, -2.42803121f},
    {0.0226599667f, -2.95492196f}, {0.0240040869f, -3.5391295f},  {0.0253028292f, -4.18050766f},
    {0.0265556462f, -4.87860632f}, {0.0277621634f, -5.63271046f}, {0.0289221667f, -6.44187307f},
    {0.0300355814f, -7.30494642f}};

constexpr float kQfpGain[10][4] = {{-3.25837064f, -0.00883475691f, -1.05615067f, 564.31073f},
                                   {-2.52714133f, -0.0070066303f, -1.01773047f, 482.918488f},
                                   {-1.96293712f, -0.00561609073f, -0.979035079f, 419.15976f},
                                   {-1.52041328f, -0.00453887973f, -0.940113366f, 368.24588f},
                                   {-1.16868699f, -0.00369144231f, -0.901012659f, 326.916779f},
                                   {-0.886121273f, -0.00301598827f, -0.861779273f, 292.889618f},
                                   {-0.657180667f, -0.0024715662f, -0.822458148f, 264.526489f},
                                   {-0.470469356f, -0.00202853465f, -0.783092976f, 240.626938f},
                                   {-0.317468464f, -0.0016650355f, -0.743726432f, 220.294662f},
                                   {-0.191701919f, -0.00136468152f, -0.704399705f, 202.849152f}};
// Both columns grow in magnitude with frequency, l1 from 2.66 to 13.76, so a resonance placed in
// the wrong row changes how hard the measurement pulls the model.
constexpr float kQfpObserver[10][2] = {
    {0.0296109933f, -2.65644288f}, {0.0319430642f, -3.41313887f}, {0.0341924988f, -4.284863f},
    {0.036355868f, -5.27469873f},  {0.0384302028f, -6.38483238f}, {0.0404129922f, -7.61660624f},
    {0.0423021466f, -8.97057152f}, {0.0440959968f, -10.4465437f}, {0.0457932577f, -12.0436602f},
    {0.0473930165f, -13.7604313f}};

constexpr aps::sScheduleTable kMtm = M3J(0.9f, kMtmGain, kMtmObserver);
constexpr aps::sScheduleTable kAlps = M3J(0.6f, kAlpsGain, kAlpsObserver);
constexpr aps::sScheduleTable kQfp = M3J(1.0f, kQfpGain, kQfpObserver);

// The error compensators of fixed matrices (versions 14 to 16).
constexpr aps::sFixedMatrices kAlpsLowQ = {
    .a = {{0.999989927f, 0.000630716095f, -0.00131266483f},
          {0.0f, 0.365931302f, -2.19437981f},
          {0.0f, 0.0f, 0.886355519f}},
    .b = {0.000222789837f, 0.379544556f, 0.00571943261f},
    .c0 = 266.746063f,
};
// The matrix is upper triangular, so its diagonal holds the eigenvalues. All three lie below 1 in
// magnitude; the first, 0.999988675, is almost an integrator and lets a lasting error build up
// slowly.
constexpr aps::sFixedMatrices kC40 = {
    .a = {{0.999988675f, 0.000598843908f, -0.00133676245f},
          {0.0f, 0.322718978f, -2.18793035f},
          {0.0f, 0.0f, 0.87308985f}},
    .b = {0.000214764703f, 0.359323829f, 0.00602177624f},
    .c0 = 293.911011f,
};
// The output is c0 · x0 with no direct term, so an error shows one step late. From cleared states
// an error of 1000 gives 0 at first, then 816.419495 · 0.00014393896 · 1000 = 117.5.
constexpr aps::sFixedMatrices kC41 = {
    .a = {{0.999988675f, 0.00030455197f, -0.00107700774f},
          {0.0f, 0.0432139188f, -1.41222072f},
          {0.0f, 0.0f, 0.863271058f}},
    .b = {0.00014393896f, 0.194366962f, 0.0072051622f},
    .c0 = 816.419495f,
};

/// The inner loop of versions 16 and 17; the optional filter groups are off.
constexpr sInnerLoopParams kInnerLoop = {
    .enabled = 1,
    .gain = 3.7738f,
    .second = -0.5095f,
    .notch1 = {0, {1.0f, 0.0f, 0.0f, 0.0f}},
    .notch2 = {0, {1.0f, 0.0f, 0.0f, 0.0f}},
};

}  // namespace

// The four K6W classes load one table, so a change to kK6W reaches all of them. The table holds
// gains and breakpoints but no A, B or C; ScheduledCore forms those from a resonance frequency.
CApsControllerK6WKA01::CApsControllerK6WKA01() {
  Schedule(kK6W);
  reset();
}
// The model driver test compares this string literally for version 8, so a new wording has to be
// changed there too.
const char* CApsControllerK6WKA01::getName() const { return "KA controller 01"; }

CApsControllerK6WQF01::CApsControllerK6WQF01() {
  Schedule(kK6W);
  reset();
}
const char* CApsControllerK6WQF01::getName() const { return "QF controller 01"; }

CApsControllerK6WHZ01::CApsControllerK6WHZ01() {
  Schedule(kK6W);
  reset();
}
const char* CApsControllerK6WHZ01::getName() const { return "HZ controller 01"; }

CApsControllerK6WYB01::CApsControllerK6WYB01() {
  Schedule(kK6W);
  reset();
}
const char* CApsControllerK6WYB01::getName() const { return "YB controller 01"; }

// As in the other constructors here, the coefficients are loaded before the reset.
CApsControllerM3jMTM::CApsControllerM3jMTM() {
  Schedule(kMtm);
  reset();
}
const char* CApsControllerM3jMTM::getName() const { return "M3j Controller: MTM"; }

CApsControllerM3jALPS::CApsControllerM3jALPS() {
  Schedule(kAlps);
  reset();
}
const char* CApsControllerM3jALPS::getName() const { return "M3j Controller: ALPS"; }

// This product takes finished matrices instead of a table. In ScheduledCore such a set stores Q as
// 0, which makes a later Schedule(f) return before it could overwrite them.
CApsControllerM3jALPSLowQ::CApsControllerM3jALPSLowQ() {
  Fix(kAlpsLowQ);
  reset();
}
const char* CApsControllerM3jALPSLowQ::getName() const { return "M3j Controller: ALPS Low Q"; }

CApsControllerM3jC40::CApsControllerM3jC40() {
  Fix(kC40);
  reset();
}
const char* CApsControllerM3jC40::getName() const { return "M3j Controller ALPS+MTM: C4.0"; }

// Fixed matrices and an inner loop are combined here, and both are in place before the reset. The
// model driver test reads the gain 3.7738 and the second coefficient −0.5095 back through the
// driver for version 16.
CApsControllerM3jC41::CApsControllerM3jC41() {
  Fix(kC41);
  SetInnerLoop(kInnerLoop);
  reset();
}
const char* CApsControllerM3jC41::getName() const {
  return "M3j Controller ALPS+MTM: C4.1 w/ inner-loop";
}

// Unlike C4.1 above, this product depends on the resonance through its table, yet it shares the
// same inner-loop constants. Changing kInnerLoop therefore affects both products.
CApsControllerM3jQFP::CApsControllerM3jQFP() {
  Schedule(kQfp);
  SetInnerLoop(kInnerLoop);
  reset();
}
const char* CApsControllerM3jQFP::getName() const {
  return "M3j Controller QF-P: C4.1 w/ inner-loop";
}
