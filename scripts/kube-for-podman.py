#!/usr/bin/env python3
"""Prints the Kubernetes manifests of the rendering service as podman 4.3 can play them on one
machine: the node StatefulSet's pod template as one Pod, the distributor Deployment as it is.

What podman 4.3 cannot take is changed, and only that:
- it plays no StatefulSet, Service, NetworkPolicy, Namespace or KEDA ScaledObject: the pod
  template is played as one Pod "orvani-render-0" (one node per machine, as the host port and
  the anti-affinity have it), the rest is left out;
- it knows no status.hostIP and expands no $(VAR) in env values: the node's public address is
  given as the address clients on this machine reach its published port, 127.0.0.1:8080;
- there is no cluster DNS: the headless Service's name resolves through hostAliases of the
  distributor to the node pod's address (given as the first argument).
The Secret is made with podman secret create, as deploy/podman/service.yaml says.
"""
import sys

import yaml

KUBE = sys.argv[2] if len(sys.argv) > 2 else "deploy/kubernetes"


def documents(name):
    with open(f"{KUBE}/{name}") as f:
        return [d for d in yaml.safe_load_all(f) if d]


def node_pod():
    (sts,) = [d for d in documents("render.yaml") if d["kind"] == "StatefulSet"]
    template = sts["spec"]["template"]
    pod = template["spec"]
    pod.pop("affinity", None)
    for container in pod["containers"]:
        env = [e for e in container["env"] if e["name"] != "HOST_IP"]
        for e in env:
            if e["name"] == "ORVANI_PUBLIC_ADDRESS":
                e["value"] = "127.0.0.1:8080"
        container["env"] = env
    pod["hostname"] = "orvani-render-0"
    return {
        "apiVersion": "v1",
        "kind": "Pod",
        "metadata": {"name": "orvani-render-0", "labels": template["metadata"]["labels"]},
        "spec": pod,
    }


def distributor(node_ip):
    (deployment,) = [d for d in documents("distributor.yaml") if d["kind"] == "Deployment"]
    pod = deployment["spec"]["template"]["spec"]
    (dns,) = [a for a in pod["containers"][0]["args"] if a.endswith(":9090")]
    pod["hostAliases"] = [{"ip": node_ip, "hostnames": [dns.rsplit(":", 1)[0]]}]
    return deployment


if __name__ == "__main__":
    if sys.argv[1] == "node":
        print(yaml.safe_dump(node_pod(), sort_keys=False))
    else:
        print(yaml.safe_dump(distributor(sys.argv[1]), sort_keys=False))
