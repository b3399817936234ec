using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

// General Information about an assembly is controlled through the following
// set of attributes. Change these attribute values to modify the information
// associated with an assembly.
[assembly: AssemblyTitle("Matrice")]
[assembly: AssemblyDescription("")]
[assembly: AssemblyProduct("Matrice")]
[assembly: AssemblyCopyright("Copyright ©  2024")]
[assembly: ComVisible(false)]
[assembly: Guid("5b1d8f0e-3c5a-4a8e-9d3e-0a6f2c1b7e41")]
[assembly: AssemblyVersion("1.0.0.0")]
[assembly: AssemblyFileVersion("1.0.0.0")]
