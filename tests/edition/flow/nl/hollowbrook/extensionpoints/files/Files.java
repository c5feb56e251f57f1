package nl.hollowbrook.extensionpoints.files;

/** Files: none is needed here. */
public final class Files {
   private Files() {}
}
