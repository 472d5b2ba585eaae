// The library the broken control needs; it is kept away from the control's folder.
int TrovMissingDependency() {
    return 1;
}
